/*
 * Stores the text and emits textChanged only when it actually differs.
 */
#include "core/platform/cells/text_field_controller.h"

void TextFieldController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}
