#pragma once

#include "core/PickList.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the caller of the key-correlation dialog does with each change: the
// dialog holds no data of its own and stores everything through these.
struct TKeyCorrelateCallbacks
{
    // Creates a category; answers its id.
    std::function<int(const QString& name)> NewCategory;
    // Deletes a category (the dialog removes its members one by one after).
    std::function<void(int category)> DeleteCategory;
    // Appends the members of a category, text and id.
    std::function<void(int category, TPickList& members)> LoadMembers;
    // Stores a member; answers above 0 when it was added.
    std::function<int(int category, int item)> AddMember;
    // Removes a member.
    std::function<void(int category, int item)> RemoveMember;
};

// Sorts items into categories: categories are created and deleted, and
// items move between the selected category's members and the items not yet
// in any category.
class Tfm_SetKeyCorrelate : public QDialog
{
    Q_OBJECT
public:
    Tfm_SetKeyCorrelate(const QString& caption, const TPickList& categories, const TPickList& freeItems,
                        TKeyCorrelateCallbacks callbacks, QWidget* parent = nullptr);

    // Shows the dialog modally; true when anything was changed, so that the
    // caller reloads its own view.
    static bool EditKeyCorrelation(const QString& caption, const TPickList& categories,
                                   const TKeyCorrelateCallbacks& callbacks, const TPickList& freeItems,
                                   QWidget* parent = nullptr);

    bool Changed() const { return m_changed; }

    // The commands.
    void SelectCategory(int index);
    void CreateCategory();
    void Join();
    void Exclude();
    void ClearAll();
    void DeleteCurrentCategory();

    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* CategoryBox() const { return m_categoryBox; }
    QListWidget* MemberList() const { return m_members; }
    QListWidget* FreeList() const { return m_free; }
    QLabel* StatusLabel() const { return m_status; }
    QPushButton* JoinButton() const { return m_join; }
    QPushButton* ExcludeButton() const { return m_exclude; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* DeleteButton() const { return m_delete; }

private:
    struct State
    {
        TPickList categories;
        TPickList free;
        TPickList members;
        int selected = -1;
    };
    State state() const;
    void restore(const State& s);
    void fillCategoryBox(int selected);
    void loadMembers();
    void excludeRow(int row);
    void updateControls();
    // Runs an action; an error raised by a callback ends it with its
    // message and puts the lists back as they were before it.
    void act(const std::function<void()>& action);
    int currentCategory() const;

    TKeyCorrelateCallbacks m_callbacks;
    TPickList m_categories;
    bool m_changed = false;
    bool m_stored = false;

    QLineEdit* m_name;
    QComboBox* m_categoryBox;
    QListWidget* m_members;
    QListWidget* m_free;
    QLabel* m_status;
    QPushButton* m_join;
    QPushButton* m_exclude;
    QPushButton* m_clear;
    QPushButton* m_delete;
};
