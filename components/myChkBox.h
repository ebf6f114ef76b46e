// The check box report component: one character of the "Wingdings" symbol font, chosen from a
// style and a Boolean state, so it scales with the component's height and prints on every device
// that prints text. TmyCheckBox takes its state from the Checked property, TmyDBCheckBox from a
// field of its data pipeline compared with the BooleanTrue / BooleanFalse texts.
//
// myRegisterCheckBoxes makes both known to stored definitions, the scripting language and the
// designer's component list; a program calls it once before it reads a definition holding one.
#pragma once

#include "report/model/ppClass.h"

#include "platform/graphics/Font.h"

#include <QStringList>
#include <memory>

class TppDrawCommand;

enum TmyCheckStyleType : int32_t { csCheckInBox = 0, csXInBox = 1, csCheckMark = 2, csXMark = 3 };

// The names the styles are stored under, and the names the designer offers for them.
QStringList myCheckStyleNames();
QStringList myCheckStyleCaptions();

// The symbol-font character of a style and state; a style outside the table gives a blank.
char16_t myCheckCharacter(TmyCheckStyleType aStyle, bool aChecked);

class TmyCustomCheckBox : public TppCustomComponent {
public:
    explicit TmyCustomCheckBox(plat::Component *owner = nullptr);
    ~TmyCustomCheckBox() override;

    // The state to print.
    virtual bool GetChecked() const = 0;
    // The character for the current style and state, as the ANSI code page gives it.
    QString GetCheckCharacter() const;

    // A text command filled from the component for its print rectangle.
    std::unique_ptr<TppDrawCommand> CreateDrawCommand() override;
    // Fills the command for one printing: the printable's own fields, and for a text command
    // the character, the symbol font at the component's height in screen pixels, the colours.
    virtual void PropertiesToDrawCommand(TppDrawCommand *aDrawCommand);

    TmyCheckStyleType GetStyle() const { return FStyle; }
    void SetStyle(TmyCheckStyleType value);
    // The colour of the check character (kept as the component's font colour).
    plat::Color GetCheckBoxColor() const { return FFont.GetColor(); }
    void SetCheckBoxColor(plat::Color value);
    // The background, drawn unless Transparent.
    plat::Color GetColor() const { return FColor; }
    void SetColor(plat::Color value);

    // The foreground is the check colour; the component has no font settings of its own.
    plat::Color GetForegroundColor() const { return GetCheckBoxColor(); }
    void SetForegroundColor(plat::Color value) { SetCheckBoxColor(value); }
    bool HasFont() const { return false; }

protected:
    bool FChecked = true;

private:
    TmyCheckStyleType FStyle = csCheckInBox;
    plat::Font FFont;
    plat::Color FColor = plat::clWhite;
};

class TmyCheckBox : public TmyCustomCheckBox {
public:
    explicit TmyCheckBox(plat::Component *owner = nullptr);
    ~TmyCheckBox() override;

    bool GetChecked() const override { return FChecked; }
    void SetChecked(bool value);

    // The designer's quick edit: "Style" from a list of the style captions.
    QString GetDefaultPropHint() const { return QStringLiteral("Checkbox Styles"); }
    QStringList GetDefaultPropEnumNames() const { return myCheckStyleCaptions(); }
};

class TmyDBCheckBox : public TmyCustomCheckBox {
public:
    explicit TmyDBCheckBox(plat::Component *owner = nullptr);
    ~TmyDBCheckBox() override;

    bool IsDataAware() const override { return true; }
    // False without a pipeline or when the pipeline raises a data error. Else the field's text
    // equals BooleanTrue (exactly); without BooleanTrue, differs from BooleanFalse; without
    // either, is not empty.
    bool GetChecked() const override;

    const QString &GetBooleanTrue() const { return FBooleanTrue; }
    const QString &GetBooleanFalse() const { return FBooleanFalse; }
    // Ignored while the report prints.
    void SetBooleanTrue(const QString &value);
    void SetBooleanFalse(const QString &value);

private:
    QString FBooleanTrue = QStringLiteral("True");
    QString FBooleanFalse = QStringLiteral("False");
};

// Registers the two classes with the class registry, the style enumeration and the check box
// properties with the scripting types, and both components with the component registry
// (TmyCheckBox on "Standard Components", TmyDBCheckBox on "Data Components", position 10). Once
// per program; myUnRegisterCheckBoxes takes them back out in reverse order.
void myRegisterCheckBoxes();
void myUnRegisterCheckBoxes();
