#pragma once

#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A one-line text entry. A pointer down on it gives it the focus (one field of the world has it at a
// time); typed text (SDL text input, routed by the UI system) goes in at the end, Backspace takes the
// last character off. The edit ends when Enter is pressed, when a pointer goes down anywhere else, when
// Escape is pressed (which puts back the text it had when it took the focus), when endEdit() is called
// or when the field is disabled; then onEndEdit runs its bound calls and its listeners get the text.
//
// The field shows its text in textComponent and, while the text is empty and the field has no focus,
// shows the placeholder graphic.
class InputField : public Selectable {
public:
    // What has been typed, UTF-8.
    std::string text;
    // Most characters (not bytes) the text may hold; 0 for no limit.
    int characterLimit = 0;
    // Most bytes of UTF-8 the text may hold (what a peer stores, say); 0 for no limit. A character
    // that would pass it is not taken.
    int byteLimit = 0;
    // Shows the text; optional.
    Ref<Text> textComponent;
    // Shown while the text is empty and the field is not being edited; optional.
    Ref<Graphic> placeholder;
    // The calls the end of an edit makes, bound in the scene file.
    CallList onEndEdit;

    // Adds a code listener of the end of an edit; it gets the text.
    void addEndEditListener(std::function<void(const std::string&)> listener) {
        listeners_.push_back(std::move(listener));
    }
    // Takes the focus (another field that had it ends its edit first).
    void focus();
    // The field is being edited.
    bool isFocused() const { return focused_; }
    // Ends the edit: drops the focus and notifies. Does nothing without the focus.
    void endEdit();

    // Typing, for the UI system and tests; each does nothing without the focus.
    // Appends UTF-8 text (control characters are dropped; the limit holds).
    void insertText(std::string_view utf8);
    // Removes the last character.
    void deleteBackward();
    // Escape: puts back the text from when the focus came, then ends the edit.
    void cancel();

    // Shows the text and placeholder (the UI system calls it every frame).
    void refresh();

    // Takes the focus.
    void onPointerDown(const PointerEvent& event) override;

protected:
    void onDisabled() override;

private:
    std::vector<std::function<void(const std::string&)>> listeners_;
    std::string original_;
    bool focused_ = false;
};

// Characters (UTF-8 code points) in a text.
std::size_t countCharacters(std::string_view utf8);

} // namespace engine
