/*
 * Makes a disabled, named window action with its texts and shortcut, owned by the window as its
 * parent.
 */
#include "app/WindowAction.h"

#include <QAction>

QAction *WindowAction::Make(QWidget *window, const char *name, const QString &text, const QString &toolTip,
                            const QString &statusTip, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, window);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(toolTip);
    action->setStatusTip(statusTip);
    action->setShortcut(shortcut);
    // Starts disabled; enabling it is left to the caller.
    action->setEnabled(false);
    return action;
}
