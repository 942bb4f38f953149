#pragma once

#include <QCoreApplication>

// The reader's words. Their source texts are Chinese, as the window shows them; the
// command line installs its English translation, which renders them in English.
class RwText
{
    Q_DECLARE_TR_FUNCTIONS(RwText)
};
