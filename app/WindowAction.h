#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QWidget;

// The window's further actions, made as the form makes its own: the window as
// parent, an object name, texts, a shortcut; disabled until an archive is open.
struct WindowAction
{
    static QAction *Make(QWidget *window, const char *name, const QString &text, const QString &toolTip,
                         const QString &statusTip, const QKeySequence &shortcut = QKeySequence());
};
