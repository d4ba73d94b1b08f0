#pragma once

#include "media/sound_output_settings.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QSpinBox;

// "Sound Outputs": the device of Player A, of Player B and of the pre-listen, each "Default"
// or one the sound system lists (a device saved that is not present now stays offered, marked
// so), and each channel's delay in milliseconds.
class SoundOutputsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SoundOutputsDialog(QWidget* parent = nullptr);

    // The settings saved, or none on "CANCEL".
    std::optional<SoundOutputSettings> ask(const SoundOutputSettings& current,
                                           const QStringList& devices);

private:
    void save() { accept(); }

    QComboBox* m_outputs[3]; // A, B, the pre-listen
    QSpinBox* m_delays[2];
};
