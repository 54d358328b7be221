/*
 * Gives QML one shared object per engine that applies the storage client's own file id check.
 */
#include "ui/front/files/FileIdForm.h"

#include "transfer/TovraCloudTransferMgr.h"

#include <QtQml>

FileIdForm::FileIdForm(QObject *parent)
    : QObject(parent)
{ }

bool FileIdForm::isStrict(const QString &id) const
{
    return TovraCore::TovraCloudTransferMgr::isValidGuid(id);
}

void FileIdForm::registerQmlType()
{
    // The QML engine owns the object returned here, hence no parent.
    qmlRegisterSingletonType<FileIdForm>("com.tovra.files", 1, 0, "FileIdForm",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new FileIdForm; });
}
