/*
 * Builds and runs the small modal prompt that asks for the first track number. The field takes at
 * most three digits, and any number below 1 in it is raised to 1 at once; the arrow buttons step
 * it between 1 and kHighestStart. OK copies the field's number into mStartValue and sets
 * m_answered before closing, so closeEvent keeps that number; Cancel and the close box leave -1.
 * ShowPrompt makes a fresh prompt for each question, runs it, reads StartValue and then deletes
 * it.
 */
#include "editor/windowrenumberstart.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// The prompt cannot be resized; Layout fixes it at this size.
constexpr QSize kWindowSize(326, 175);

QToolButton *arrowButton(const QString &name, Qt::ArrowType arrow, QWidget *parent,
                         const QRect &frame)
{
    // The parent is the small arrow container, so the button is deleted along with it.
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    // Clicking an arrow leaves the keyboard focus in the number field.
    button->setFocusPolicy(Qt::NoFocus);
    // Holding an arrow down repeats its clicked signal, so the number keeps stepping.
    button->setAutoRepeat(true);
    button->setGeometry(frame);
    return button;
}

QLabel *label(const QString &name, const QString &text, Qt::Alignment alignment, QWidget *parent,
              const QRect &frame)
{
    auto *lb = new QLabel(text, parent);
    lb->setObjectName(name);
    // Callers pass only the horizontal alignment; every label is also centred vertically.
    lb->setAlignment(alignment | Qt::AlignVCenter);
    // The text is shown exactly as given, never read as rich text.
    lb->setTextFormat(Qt::PlainText);
    lb->setGeometry(frame);
    return lb;
}

} // namespace

WindowRenumberStart::WindowRenumberStart(QWidget *parent)
    : WindowBase(parent)
{
    Layout();
    CreateControls();
}

qint64 WindowRenumberStart::ShowPrompt(QWidget *parent)
{
    // A new prompt for every question; nothing carries over from the last one.
    QPointer<WindowRenumberStart> prompt = new WindowRenumberStart();
    // A prompt that went with its parent during the run is gone already.
    const auto release = qScopeGuard([&prompt] { delete prompt.data(); });
    // The returned value is read before the scope guard runs, because locals are destroyed only
    // after the return expression has been evaluated.
    prompt->showModalWithinNoResult(parent);
    // QPointer becomes null if the prompt was destroyed during the modal run; that case counts as
    // a cancel and gives -1.
    return prompt ? prompt->StartValue() : -1;
}

void WindowRenumberStart::SetStartValue(qint64 value)
{
    mStartValue = value;
    tbStartValue->setText(QString::number(value));
}

void WindowRenumberStart::closeEvent(QCloseEvent *event)
{
    // Only OK answers; the close box means Cancel.
    if (!m_answered)
        mStartValue = -1;
    WindowBase::closeEvent(event);
}

void WindowRenumberStart::Layout()
{
    setObjectName(QStringLiteral("WindowRenumberStart"));
    setWindowTitle(kText_WindowTitle());
#ifdef Q_OS_MACOS
    // On macOS the prompt is shown as a sheet attached to the parent window.
    setWindowFlags(Qt::Sheet);
#else
    // CustomizeWindowHint with only the title and close hints gives a title bar with just a close
    // box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
#endif
    setFixedSize(kWindowSize);
}

void WindowRenumberStart::CreateControls()
{
    tbStartValue = new QLineEdit(QStringLiteral("1"), this);
    tbStartValue->setObjectName(QStringLiteral("tbStartValue"));
    tbStartValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tbStartValue->setFrame(true);
    // At most three digits, nothing else.
    tbStartValue->setMaxLength(3);
    // The pattern accepts an empty field so the user can clear it and type again. Together with
    // the length limit, the text can only hold 0 to 999.
    tbStartValue->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,3}")), tbStartValue));
    tbStartValue->setGeometry(177, 78, 50, 22);
    connect(tbStartValue, &QLineEdit::textChanged, this,
            &WindowRenumberStart::tbStartValue_TextChange);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Return or Enter activates OK; Cancel is kept from becoming the default button.
    btnOk->setDefault(true);
    btnOk->setGeometry(57, 135, 100, 20);
    connect(btnOk, &QPushButton::clicked, this, &WindowRenumberStart::btnOk_Action);

    lbStartWith = label(QStringLiteral("lbStartWith"), lbStartWith_Text(), Qt::AlignLeft, this,
                        QRect(78, 79, 97, 20));

    UpDownArrows1 = new QWidget(this);
    UpDownArrows1->setObjectName(QStringLiteral("UpDownArrows1"));
    UpDownArrows1->setFocusPolicy(Qt::NoFocus);
    UpDownArrows1->setGeometry(227, 78, 13, 22);
    QToolButton *up =
        arrowButton(QStringLiteral("btnUp"), Qt::UpArrow, UpDownArrows1, QRect(0, 0, 13, 11));
    QToolButton *down =
        arrowButton(QStringLiteral("btnDown"), Qt::DownArrow, UpDownArrows1, QRect(0, 11, 13, 11));
    connect(up, &QToolButton::clicked, this, &WindowRenumberStart::UpDownArrows1_Up);
    connect(down, &QToolButton::clicked, this, &WindowRenumberStart::UpDownArrows1_Down);

    lbHint = label(QStringLiteral("lbHint"), lbHint_Text(), Qt::AlignHCenter, this,
                   QRect(35, 35, 256, 20));

    btnCancel = new QPushButton(btnCancel_Caption(), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(169, 135, 100, 20);
    connect(btnCancel, &QPushButton::clicked, this, &WindowRenumberStart::btnCancel_Action);
    setCancelButton(btnCancel);

    setTabOrder(tbStartValue, btnOk);
    setTabOrder(btnOk, btnCancel);
}

qint64 WindowRenumberStart::fieldValue() const
{
    // toLongLong gives 0 for empty text, for example "" becomes 0.
    return tbStartValue->text().toLongLong();
}

void WindowRenumberStart::tbStartValue_TextChange()
{
    // An emptied field waits for the next digit; a number below 1 becomes 1 at once.
    const QString text = tbStartValue->text();
    // "0" or "000" give 0 and are replaced with "1". That setText fires textChanged again, but "1"
    // passes the check, so it does not loop. A leading zero such as "05" is left as it is.
    if (!text.isEmpty() && fieldValue() < 1)
        tbStartValue->setText(QStringLiteral("1"));
}

void WindowRenumberStart::btnOk_Action()
{
    // Any number from 0 to 999 can arrive here; an empty field gives 0.
    mStartValue = fieldValue();
    m_answered = true;
    close();
}

void WindowRenumberStart::btnCancel_Action()
{
    mStartValue = -1;
    close();
}

void WindowRenumberStart::UpDownArrows1_Up()
{
    const qint64 value = fieldValue();
    // At 999 nothing happens. An empty field counts as 0, so Up shows 1.
    if (value < kHighestStart)
        SetStartValue(value + 1);
}

void WindowRenumberStart::UpDownArrows1_Down()
{
    const qint64 value = fieldValue();
    // At 1 or on an empty field (0) nothing happens, so the arrows never go below 1.
    if (value > 1)
        SetStartValue(value - 1);
}
