/*
 * Holds what the note editors share: the header, its buttons and the current inputs. Button clicks
 * read m_inputs at the time of the click, so they act on whichever note the editor holds by then.
 * New inputs are stored first, then announced to the subclass, then drawn by rebuild(); voice
 * progress refreshes the speak button on its own.
 */
#include "app/ui/editors/pane_editor.h"

#include "app/common/tr.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/editors/editor_icon_button.h"
#include "app/voice/voice_service.h"

using namespace Qt::StringLiterals;

PaneEditor::PaneEditor(const EditorInputs &inputs, std::shared_ptr<EditorPaneActions> actions, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_actions(std::move(actions))
{
    // rebuild() cannot be called from here: it reaches statusText(), which is pure virtual until
    // the subclass is constructed.
    m_header = new EditorHeader(this);
    m_header->setNote(inputs.note);
    m_fullscreenButton = new EditorIconButton(EditorIconButton::Glyph::Expand, this);
    connect(m_fullscreenButton, &QAbstractButton::clicked, this, [this] { m_actions->toggleFullscreen(); });
    m_speakButton = new EditorIconButton(EditorIconButton::Glyph::Speaker, this);
    connect(m_speakButton, &QAbstractButton::clicked, this,
            [this] { m_actions->speakText(this, speechText(), m_inputs.note.uuid); });
    connect(&VoiceService::instance().progress(), &ValueNotifierBase::changed, this, &PaneEditor::_showSpeaking);
}

EditorIconButton *PaneEditor::makeMemoryButton()
{
    m_memoryButton = new EditorIconButton(EditorIconButton::Glyph::Sparkle, this);
    connect(m_memoryButton, &QAbstractButton::clicked, this,
            [this] { m_actions->promoteNoteToMemory(this, m_inputs.note); });
    return m_memoryButton;
}

void PaneEditor::setInputs(const EditorInputs &inputs)
{
    m_inputs = inputs;
    m_header->setNote(inputs.note);
    // Runs before rebuild(), which asks the subclass for its status text.
    inputsChanged();
    rebuild();
}

void PaneEditor::followCopy(const Note &copy)
{
    // From here on clicks and isBeingRead() use the copy's uuid. The copy is not treated as its
    // Space's main document, so that flag is dropped.
    m_inputs.note = copy;
    m_inputs.isMainDoc = false;
    m_header->setNote(copy);
    m_actions->selectNote(copy);
}

void PaneEditor::showStatus()
{
    m_header->setStatusText(statusText());
}

void PaneEditor::rebuild()
{
    if (m_inputs.fullscreen) {
        m_fullscreenButton->setLook(EditorIconButton::Glyph::Collapse,
                                    trPair(u"退出全屏（Esc）"_s, u"Exit Fullscreen (Esc)"_s), true);
    } else {
        m_fullscreenButton->setLook(EditorIconButton::Glyph::Expand,
                                    trPair(u"全屏（Ctrl+Shift+F）"_s, u"Fullscreen (Ctrl+Shift+F)"_s));
    }
    if (m_memoryButton)
        m_memoryButton->setLook(EditorIconButton::Glyph::Sparkle, trPair(u"收入记忆场景"_s, u"Add to Memory Scene"_s));
    _showSpeaking();
    m_header->rebuild();
    showStatus();
}

bool PaneEditor::isBeingRead() const
{
    return VoiceService::instance().isReading(m_inputs.note.uuid);
}

void PaneEditor::_showSpeaking()
{
    if (isBeingRead())
        m_speakButton->setLook(EditorIconButton::Glyph::Stop, trPair(u"停止朗读"_s, u"Stop Reading"_s), true);
    else
        m_speakButton->setLook(EditorIconButton::Glyph::Speaker, trPair(u"朗读"_s, u"Read Aloud"_s));
    // Called on each progress change and each rebuild, even when the answer is the same as before,
    // so overrides must tolerate repeats.
    readingChanged();
}
