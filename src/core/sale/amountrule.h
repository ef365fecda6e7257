#pragma once

#include "sale/outcome.h"

#include <QString>

#include <optional>

namespace sale {

// The refusal of a text that is not a plain amount the register can hold (the rule of
// isPlainAmount), or none. `what` names the amount in the message ("The price"), and `example`
// shows how one is written ("12.50 or 12").
std::optional<Refusal> refuseAmount(const QString& text, Refusal::Reason reason,
                                    const QString& what, const QString& example);

} // namespace sale
