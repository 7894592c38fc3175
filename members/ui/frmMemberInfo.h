#pragma once

#include <QDialog>

class QPushButton;
class TFram_MemberInfo;

// "顾客信息": the member dialog around the member information frame.
class TfrmMemberInfo : public QDialog
{
    Q_OBJECT
public:
    TfrmMemberInfo(int memberId, bool readOnly, QWidget* parent = nullptr);

    // The id the frame holds when the dialog closes: the saved id, the id
    // given when cancelled, 0 for a cancelled new member.
    static int ShowMemberInfo(int memberId, bool readOnly);

    TFram_MemberInfo* Frame() const { return m_frame; }
    QPushButton* OkButton() const { return m_ok; }
    void Ok();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFram_MemberInfo* m_frame;
    QPushButton* m_ok;
};
