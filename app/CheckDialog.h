#pragma once

#include <QDialog>
#include <QString>

#include <vector>

// The check's result: one row per problem (entry number, name, what is wrong),
// or the words "未发现问题" when there is none.
class CheckDialog : public QDialog
{
public:
    struct Row
    {
        int entry = -1;
        QString name;
        QString problem;
    };

    CheckDialog(const std::vector<Row> &rows, int entries, QWidget *parent);
};
