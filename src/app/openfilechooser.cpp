#include "app/openfilechooser.h"

#include "foundation/filetypes.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// A file dialog that also takes the folder it shows: confirming with no file selected chooses
// the current folder, where a plain file dialog would do nothing.
class AudioFileOrFolderDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // The chosen file or folder, once the dialog was accepted.
    QString chosen() const { return m_folder.isEmpty() ? selectedFiles().value(0) : m_folder; }

    void accept() override
    {
        const QStringList files = selectedFiles();
        const bool onlyTheFolder =
            files.isEmpty() || (files.size() == 1 && QFileInfo(files.first()).isDir() &&
                                QDir(files.first()) == directory());
        if (onlyTheFolder) {
            m_folder = directory().absolutePath();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    QString m_folder;
};

} // namespace

QString ChooseAudioFileOrFolder(QWidget *parent)
{
    AudioFileOrFolderDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenFileChooser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(FileTypes::dialogNameFilters(AudioFileTypes::All()));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}
