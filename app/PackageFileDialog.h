#pragma once
// The File action's open dialog, and the local form of a chosen file name.

#include <QString>

#include <optional>
#include <string>

class QFileDialog;
class QWidget;

// Asks for one ".kvn" file (a typed name that does not exist is taken too), starting in directory, which then names
// the folder the dialog was left in. shown points at the dialog while it is
// open (the form's odGetFileName), nullptr otherwise. nullopt on Cancel.
std::optional<QString> ChoosePackageFile(QWidget *parent, QString &directory, QFileDialog *&shown);

// The file name as the file system spells it.
std::string LocalPath(const QString &fileName);
