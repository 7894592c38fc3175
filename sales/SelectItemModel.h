#pragma once

#include "core/Money.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The items the cashier can pick by their short code (the pinyin initials):
// services and products that are neither stopped nor kept from sale, with
// the short code in upper case, ordered by it. The rows shown are those of
// the asked item type whose short code contains the typed search text.
class TSelectItemModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColShortCode,
        ColCode,
        ColName,
        ColUnit,
        ColPrice,
        ColumnCount
    };

    struct TItem
    {
        int id = 0;
        QString shortCode;
        QString code;
        QString name;
        QString unit;
        Money outPrice;
        int dataType = 0; // 0 service, 1 product
    };

    explicit TSelectItemModel(QObject* parent = nullptr);

    // Binds the list to the connection when one is given, then reads it
    // again.
    void SetConnection(const QSqlDatabase& db);
    void Reopen();

    // Starts a search of an item type (1 services, 2 products) with its
    // first character.
    void StartSearch(QChar first, int itemType);
    // Adds a typed character to the search: only A-Z (a-z upper-cased), 0-9
    // and "-" count. Returns whether it was taken.
    bool TypeChar(QChar c);
    // Removes the last character of the search; false when it was empty.
    bool Backspace();
    QString SearchText() const { return m_search; }
    int ItemType() const { return m_itemType; }
    static bool IsSearchChar(QChar c);

    // The item shown at a row; 0 outside the rows shown.
    int ItemIdAt(int row) const;
    const TItem& ItemAt(int row) const { return m_items.at(m_shown.at(row)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void applyFilter();

    QString m_connectionName;
    bool m_hasConnection = false;
    QList<TItem> m_items;
    QList<int> m_shown;
    QString m_search;
    int m_itemType = 1;
};
