#pragma once

#include <QString>
#include <optional>

// The questions a command puts to the operator before it changes the show, and its warnings.
class OperatorQuestions {
public:
    virtual ~OperatorQuestions() = default;
    // A question with "Yes" and "No"; true on "Yes".
    virtual bool askYesNo(const QString& question) = 0;
    // The text prompt; nullopt on "Cancel". Names longer than maxLength are refused.
    virtual std::optional<QString> askText(const QString& caption, const QString& text,
                                           int maxLength) = 0;
    // A warning with one OK button.
    virtual void showWarning(const QString& text) = 0;
};
