#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

class EdgeLayout;
class QPushButton;

// The preferences window, run modally over the main window. OK stores what the user confirmed
// and closes it; Cancel closes it and changes nothing.
class WindowSettings : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowSettings, kSettingsTitle, "Preferences")

    explicit WindowSettings(QWidget *parent = nullptr);

    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void btnOk_Action();
    void btnCancel_Action();

    EdgeLayout *m_layout = nullptr;
};
