#include "app/PackageFileDialog.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace {

// The dialog's file system model writes sizes and dates in the system's
// locale (often C: "244.29 KiB", English dates); the window speaks Russian.
// The type column takes the mime type's comment in the default locale,
// which start-up sets to Russian.
class TRussianDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files
            || (index.column() != SizeColumn && index.column() != DateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        if (index.column() == SizeColumn)
            return files->isDir(file) ? QIdentityProxyModel::data(index, role)
                                      : QVariant(russian.formattedDataSize(files->size(file)));
        return russian.toString(files->lastModified(file), QLocale::ShortFormat);
    }

private:
    static constexpr int SizeColumn = 1;
    static constexpr int DateColumn = 3;
};

// Size, type and date as wide as their texts at any scale and in any
// language; the name takes the rest.
void ShowWholeDetails(QFileDialog &dialog)
{
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

std::optional<QString> ChoosePackageFile(QWidget *parent, QString &directory, QFileDialog *&shown)
{
    // The dialog lives for this choice only. A shown file dialog watches its
    // folder. And when Enter accepts a name while the name box's completion
    // list is open, that list is left as the active popup: kept hidden in a
    // dialog that lives on, it would take every mouse event of the main
    // window (no hover, no press) until the next click. Its end ends that.
    QFileDialog dialog(parent, QStringLiteral("Выберите файл Обновление KORVANA!"), directory);
    dialog.setObjectName(QStringLiteral("odGetFileName"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Any name is taken, also one that does not exist: the load then reports
    // it in the status log like every file it cannot use, with no box of Qt's.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails);  // shows "Korvana!" alone
    dialog.setNameFilter(QStringLiteral("Korvana! (*.kvn)"));
    dialog.setProxyModel(new TRussianDetails(&dialog));
    ShowWholeDetails(dialog);
    shown = &dialog;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    shown = nullptr;
    directory = dialog.directory().absolutePath();
    const QStringList chosen = dialog.selectedFiles();
    if (!accepted || chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

std::string LocalPath(const QString &fileName)
{
    return QFile::encodeName(fileName).toStdString();
}
