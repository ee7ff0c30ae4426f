/*
 * Hides an object when its section's mode flags do not meet its requirements. Awake turns the
 * label text into flags, OnEnable registers with the parent section, and that section's callbacks
 * then run Generate and TearDown.
 */
#include "course/SectionModeProp.h"

#include <vector>

#include "course/GenerationRules.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/scene/GameObject.h"

namespace korvan {

void SectionModeProp::Awake()
{
    modeRequirementFlags = {};
    auto grammar = WorldBuilder::GetRules();
    if (!grammar)
        return;
    std::vector<std::string> labels;
    size_t start = 0;
    // Splits at every single space: "a !b" gives "a" and "!b", while a trailing space or an empty
    // text gives an empty label.
    while (start <= modeRequirements.size()) {
        const size_t space = modeRequirements.find(' ', start);
        const size_t end = space == std::string::npos ? modeRequirements.size() : space;
        labels.push_back(modeRequirements.substr(start, end - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    modeRequirementFlags = grammar->GetModeFlags(labels);
}

void SectionModeProp::OnEnable()
{
    // A section already held means the callbacks are registered, so enabling again must not add
    // them twice.
    if (section)
        return;
    WorldSection* found = gameObject()->GetComponentInParent<WorldSection>(true);
    if (!found)
        return;
    section = found;
    engine::Ref<SectionModeProp> self(this);
    found->OnTearDown([self] {
        if (self)
            self->TearDown();
    });
    found->OnGenerate([self](const std::shared_ptr<engine::SeededRandom>&) {
        if (self)
            self->Generate();
    });
}

void SectionModeProp::Generate()
{
    if (section && !modeRequirementFlags.SatisfiedBy(section->modeFlags))
        gameObject()->SetActive(false);
}

void SectionModeProp::TearDown()
{
    // Cleared before reactivation, so an OnEnable triggered by SetActive can register again.
    section.Reset();
    if (!gameObject()->activeSelf())
        gameObject()->SetActive(true);
}

} // namespace korvan
