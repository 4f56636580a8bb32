/*
 * Lays out one label with the scene's name, taken from m_data since data was moved.
 */
#include "app/ui/persona_showcase_stage.h"

#include <QLabel>
#include <QVBoxLayout>

PersonaShowcaseStage::PersonaShowcaseStage(PersonaShowcaseStageData data, QWidget *parent)
    : QWidget(parent), m_data(std::move(data))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(m_data.scene.name, this));
}
