/*
 * Edits one line of UTF-8 text while the field holds the focus. focus() first ends the edit of
 * other fields in the world and keeps a copy of the text; insertText() and deleteBackward() then
 * change its end by whole code points. cancel(), disabling and another field's focus() all go
 * through endEdit(), which notifies.
 */
#include "engine/ui/InputField.hpp"

#include "engine/core/World.hpp"

namespace engine {

namespace {

bool continuation(unsigned char c) {
    // Continuation bytes have the form 10xxxxxx: é is C3 A9, and A9 & C0 gives 80 while C3 & C0
    // gives C0.
    return (c & 0xC0) == 0x80;
}

} // namespace

std::size_t countCharacters(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        n += !continuation(static_cast<unsigned char>(c));
    return n;
}

void InputField::focus() {
    if (focused_ || !accepting())
        return;
    for (InputField* other : world().findAll<InputField>())
        if (other != this)
            other->endEdit();
    focused_ = true;
    original_ = text;
}

void InputField::endEdit() {
    if (!focused_)
        return;
    // Cleared before anyone is told, so an endEdit() made from a listener returns at once instead
    // of notifying again.
    focused_ = false;
    onEndEdit();
    // A copy, as a listener may add another and so move the vector being walked.
    auto listeners = listeners_;
    for (auto& listener : listeners)
        listener(text);
}

void InputField::insertText(std::string_view utf8) {
    if (!focused_)
        return;
    std::size_t count = countCharacters(text);
    for (std::size_t i = 0; i < utf8.size();) {
        // One code point: its lead byte and continuation bytes.
        std::size_t end = i + 1;
        while (end < utf8.size() && continuation(static_cast<unsigned char>(utf8[end])))
            ++end;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const bool control = lead < 0x20 || lead == 0x7F;
        if (!control && !continuation(lead)) {
            if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit))
                break;
            // With byteLimit 4 and text "abc", the two bytes of é would make 5, so input stops
            // there and no half character goes in.
            if (byteLimit > 0 && text.size() + (end - i) > static_cast<std::size_t>(byteLimit))
                break;
            text.append(utf8.substr(i, end - i));
            ++count;
        }
        i = end;
    }
}

void InputField::deleteBackward() {
    if (!focused_ || text.empty())
        return;
    std::size_t end = text.size() - 1;
    while (end > 0 && continuation(static_cast<unsigned char>(text[end])))
        --end;
    text.erase(end);
}

void InputField::cancel() {
    if (!focused_)
        return;
    // Put back first, so the listeners get the restored text.
    text = original_;
    endEdit();
}

void InputField::refresh() {
    if (Text* shown = textComponent.get())
        shown->text = text;
    if (Graphic* hint = placeholder.get())
        hint->setEnabled(text.empty() && !focused_);
}

void InputField::onPointerDown(const PointerEvent& event) {
    Selectable::onPointerDown(event);
    focus();
}

void InputField::onDisabled() {
    Selectable::onDisabled();
    endEdit();
}

ENGINE_REGISTER(InputField) {
    describeSelectable(t);
    t.field("text", &InputField::text);
    t.field("characterLimit", &InputField::characterLimit);
    t.field("byteLimit", &InputField::byteLimit);
    t.field("textComponent", &InputField::textComponent);
    t.field("placeholder", &InputField::placeholder);
    t.field("onEndEdit", &InputField::onEndEdit);
}

} // namespace engine
