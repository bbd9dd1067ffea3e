#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QPushButton;

// The look the station's alerts share: a white dialog with its title in large bold type, an
// optional body text, and the actions in a row at the right. makeActions builds the buttons for
// the dialog it is given (their handlers may close it).
QDialog *buildAlertDialog(const QString &objectName, const QString &title,
                          const std::optional<QString> &body,
                          const std::function<QList<QPushButton *>(QDialog *)> &makeActions);
