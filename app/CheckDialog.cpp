/*
 * Builds a modal result dialog from a list of problem rows: a summary label, then, only when there
 * is at least one row, a read-only three-column table with one line per row, and finally an OK
 * button that accepts. With no rows just the label and the button appear, and the dialog keeps its
 * default size.
 */
#include "app/CheckDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

CheckDialog::CheckDialog(const std::vector<Row> &rows, int entries, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("检查IMG"));
    auto *layout = new QVBoxLayout(this);
    // The entry count is formatted with the current locale's digit grouping, so 12345 reads
    // "12,345" in an English locale. The problem count is simply the number of rows.
    auto *summary = new QLabel(rows.empty() ? QStringLiteral("未发现问题")
                                            : QStringLiteral("检查了 %1 个条目, 发现 %2 个问题")
                                                  .arg(QLocale().toString(entries))
                                                  .arg(rows.size()),
                               this);
    summary->setObjectName(QStringLiteral("label_summary"));
    layout->addWidget(summary);

    if (!rows.empty()) {
        auto *table = new QTableWidget(int(rows.size()), 3, this);
        table->setObjectName(QStringLiteral("tableProblems"));
        table->setHorizontalHeaderLabels(
            {QStringLiteral("序号"), QStringLiteral("文件名"), QStringLiteral("问题")});
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->horizontalHeader()->setStretchLastSection(true);
        for (int i = 0; i < int(rows.size()); ++i) {
            const Row &row = rows[size_t(i)];
            auto *number = new QTableWidgetItem;
            // The entry number is stored as integer data rather than as text. A row left at its
            // default shows -1.
            number->setData(Qt::DisplayRole, row.entry);
            table->setItem(i, 0, number);
            table->setItem(i, 1, new QTableWidgetItem(row.name));
            table->setItem(i, 2, new QTableWidgetItem(row.problem));
        }
        table->resizeColumnsToContents();
        layout->addWidget(table);
        // The larger size is set only when the table is present, to give its three columns room.
        // The summary-only dialog stays small.
        resize(720, 400);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
