/*
 * Scans the constant step and error tables by key, so what it returns stays valid for the whole
 * run.
 */
#include "dialogue/UpdateSteps.h"

const TUpdateStepRow &UpdateStepRow(TUpdateStep step)
{
    for (const TUpdateStepRow &row : UpdateSteps)
        if (row.Step == step)
            return row;
    // A value outside the table gets the opening row.
    return UpdateSteps.front();
}

std::string_view UpdateStepName(TUpdateStep step)
{
    return UpdateStepRow(step).Name;
}

const TUpdateErrorRow *UpdateErrorRow(TUpdateRequest request)
{
    for (const TUpdateErrorRow &row : UpdateErrors)
        if (row.Request == request)
            return &row;
    return nullptr;
}
