#include "app/openfilechooser.h"

#include "foundation/fileops.h"
#include "foundation/filetypes.h"
#include "foundation/stringutils.h"
#include "foundation/texts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>

namespace {

CORVELLA_TEXT(OpenFileChooser, kText_UnreadableNames,
              "Not listed, as their names cannot be read (they are not valid UTF-8): {0}")

// Entries whose names are not valid UTF-8 are missing from the dialog's list: they are named
// beneath it, so that a book of such a name does not seem to be gone.
void showUnreadableNames(QLabel *note, const QString &folder)
{
    QStringList names;
    for (const FileOps::UndecodableEntry &entry : FileOps::undecodableEntries(folder))
        names << QLatin1Char('\'') + FileOps::readableName(entry.name) + QLatin1Char('\'');
    names.sort();
    note->setText(names.isEmpty() ? QString()
                                  : StringUtils::Format2(kText_UnreadableNames(),
                                                         names.join(QStringLiteral(", "))));
    note->setVisible(!names.isEmpty());
}

void addUnreadableNamesNote(QFileDialog &dialog)
{
    auto *note = new QLabel(&dialog);
    note->setObjectName(QStringLiteral("lbUnreadableNames"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(note);
    // The folder shown changes by the user's steps and by setDirectory alike.
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        QObject::connect(model, &QFileSystemModel::rootPathChanged, note,
                         [note](const QString &folder) { showUnreadableNames(note, folder); });
    showUnreadableNames(note, dialog.directory().absolutePath());
}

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
    addUnreadableNamesNote(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}
