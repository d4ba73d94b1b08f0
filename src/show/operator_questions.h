#pragma once

#include <QString>

// The questions a command puts to the operator before it changes the show.
class OperatorQuestions {
public:
    virtual ~OperatorQuestions() = default;
    // A question with "Yes" and "No"; true on "Yes".
    virtual bool askYesNo(const QString& question) = 0;
};
