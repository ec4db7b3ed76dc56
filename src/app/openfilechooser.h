#pragma once

#include <QString>

class QWidget;

// The open chooser of the main window: an MP3 file, or a folder (chosen by opening it and
// confirming with nothing selected). Returns the chosen path, or empty when the user cancelled.
QString ChooseAudioFileOrFolder(QWidget *parent);
