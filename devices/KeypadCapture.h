#pragma once

#include <QObject>
#include <QString>

// The keyboard capture of a card machine whose keypad types like a keyboard.
// Installed on the main thread when the machine opens (an event filter on the
// application) and removed when it closes. Every key-down the application
// receives is translated (TKeypadKeyTranslator) and handed to OnKeypadChar;
// while the capture mode is not 0 every keyboard event is swallowed, so the
// focused window receives none of them.
//
// Capture modes: 0 off, 1 magnetic-card reading, 2 PIN input.
class TKeypadCapture : public QObject
{
    Q_OBJECT
public:
    static constexpr int BufferCapacity = 256;

    explicit TKeypadCapture(QObject* parent = nullptr);
    ~TKeypadCapture() override;

    void Install();
    void Remove();
    bool IsInstalled() const { return m_installed; }

    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    QString Buffer() const { return m_buffer; }

    // One character from the keypad: ignored unless the mode is 1 or 2; in
    // mode 2 Enter completes the PIN dialog in progress; any other character
    // joins the buffer (the oldest is dropped beyond 256 characters).
    void OnKeypadChar(QChar c);

    // Reads a PIN: capture mode 2, the PIN dialog with the prompt kind, and
    // when the input was completed the typed text (Backspace removes the last
    // character typed before it). Answers false when cancelled. Mode and
    // buffer are reset afterwards in every case.
    bool ReadKeypadPin(int promptKind, QString& pin);

    // The text a buffer of keypad characters stands for.
    static QString BuildPin(const QString& buffer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_installed = false;
    int m_mode = 0;
    QString m_buffer;
};
