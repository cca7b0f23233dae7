/*
 * Turns a judgement into its fixed name; a value outside the four kinds also gives "Miss".
 */
#include "gameplay/judgement_type.h"

std::string_view JudgementTypeName(JudgementType type) {
    switch (type) {
    case JudgementType::Perfect:
        return "Perfect";
    case JudgementType::Great:
        return "Great";
    case JudgementType::Good:
        return "Good";
    case JudgementType::Miss:
        return "Miss";
    }
    return "Miss";
}
