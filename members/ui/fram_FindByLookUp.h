#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The one-line search bar of the member and card lists: a search field, a
// value and Enter. It searches nothing itself: GetCondition hands the choice
// to the window as encoded name=value pairs, whose values the window binds.
class TFram_FindByLookUp : public QWidget
{
    Q_OBJECT
public:
    enum Kind
    {
        KindNone = 0,
        KindMember = 1,
        KindCard = 2
    };

    explicit TFram_FindByLookUp(QWidget* parent = nullptr);

    // Replaces the fields (captions and their condition names; either may
    // be empty), clears the condition and becomes ready.
    void SetFieldList(const QStringList& captions, const QStringList& keys);
    void SetupForKind(int kind);
    QString GetCondition();
    void SetFieldIndex(int index);
    QString GetFieldText() const;
    void SetFieldText(const QString& caption);
    int Kind() const { return m_kind; }

    // Called on Enter in the value edit; without it the focus moves on.
    std::function<void()> OnEnterKey;

    QComboBox* Fields() const { return m_fields; }
    QLineEdit* Value() const { return m_value; }
    QCheckBox* MultipleShopRange() const { return m_shops; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_ready = false;
    int m_kind = KindNone;
    QString m_condition;
    QStringList m_keys;
    QComboBox* m_fields;
    QLineEdit* m_value;
    QCheckBox* m_shops;
};
