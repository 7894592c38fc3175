#pragma once

#include "devices/CardPwdInputDialog.h"
#include "devices/dm_CardDevice.h"
#include "devices/tests/MifareTestRig.h"

#include <QList>
#include <QTest>
#include <optional>

// The card device as the card windows see it in tests: the facade attached
// to a simulated Mifare reader (not protected unless asked), and the
// holder's keypad answering each password prompt from a script. An entry
// std::nullopt cancels the prompt; when the script is empty the prompt is
// cancelled. Installs itself as the program's card device while it lives.
class CardReaderTestRig
{
public:
    explicit CardReaderTestRig(bool passwordProtect = false) : rig(4)
    {
        dm_ICCardMachine_MifareOne = static_cast<Tdm_ICCardMachine_MifareOne*>(rig.machine.get());
        dm_CardDevice = &device;
        device.Attach(4, passwordProtect, QString());
        ICardPwdInputDialog::SetFactory([this] { return std::make_unique<Keypad>(this); });
    }
    ~CardReaderTestRig()
    {
        ICardPwdInputDialog::SetFactory({});
        dm_CardDevice = nullptr;
        dm_ICCardMachine_MifareOne = nullptr;
    }

    // A card of this system carrying the number (made on a blank card
    // without telling the current card owner).
    TSimMifareCard MakeCard(quint32 serial, const QString& cardNo)
    {
        const auto owner = device.OnCardChanged;
        device.OnCardChanged = nullptr;
        rig.reader.InsertCard(TSimMifareCard::Blank(serial));
        if (QTest::qWaitFor([&] { return device.IsCardPresent(); }, 10000))
            device.MakeCard(QString(), cardNo);
        TSimMifareCard made = rig.CardNow();
        Remove();
        device.OnCardChanged = owner;
        return made;
    }
    // A blank card: not a card of this system.
    static TSimMifareCard ForeignCard(quint32 serial) { return TSimMifareCard::Blank(serial); }

    // Lays the card on the reader; answers once the owner has handled it.
    bool Insert(const TSimMifareCard& card)
    {
        Remove();
        rig.reader.InsertCard(card);
        return QTest::qWaitFor([&] { return device.IsCardPresent(); }, 10000);
    }
    bool Remove()
    {
        rig.reader.RemoveCard();
        return QTest::qWaitFor([&] { return !device.IsCardPresent(); }, 10000);
    }

    MifareTestRig rig;
    Tdm_CardDevice device;
    // The keypad: what the holder types at each prompt, and the prompt
    // kinds asked (1 first entry, 2 confirmation, 3 retry).
    QList<std::optional<QString>> entries;
    QList<int> prompts;

private:
    class Keypad : public ICardPwdInputDialog
    {
    public:
        explicit Keypad(CardReaderTestRig* owner) : m_owner(owner) {}
        bool Execute(int promptKind) override
        {
            m_owner->prompts.append(promptKind);
            if (m_owner->entries.isEmpty())
                return true;
            const std::optional<QString> entry = m_owner->entries.takeFirst();
            if (!entry)
                return true;
            for (QChar c : *entry)
                m_owner->rig.machine->OnKeypadChar(c);
            return false;
        }
        void CloseInput() override {}

    private:
        CardReaderTestRig* m_owner;
    };
};
