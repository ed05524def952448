#include "automata/LineEditor.h"

LineEditor::~LineEditor()
{
    // Losing the focus while it is destroyed must not reach an owner that is going too.
    onReturnKey = nullptr;
    onFocusLost = nullptr;
}

void LineEditor::setUp (std::function<void()> onCommit)
{
    callback = std::move (onCommit);
    onReturnKey = [this] { commit(); };
    onFocusLost = [this] { commit(); };
}

void LineEditor::commit()
{
    lastCommittedText = getText();
    if (callback)
        callback();
}
