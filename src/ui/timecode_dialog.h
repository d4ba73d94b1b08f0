#pragma once

#include "control/timecode_settings.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QSpinBox;

// "Timecode Configuration": where the timecode comes from (none, MTC from a MIDI input port,
// LTC from a sound input), its rate, the freewheel time, the channel that follows it, the
// channel whose clip clock goes out as MTC on the port "Quillon Timecode" (and as LTC on the
// sound output chosen), and the offset added to it.
class TimecodeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TimecodeDialog(QWidget* parent = nullptr);

    // The settings saved, or none on "CANCEL" (or an offset that is not a timecode, which
    // the dialog says and keeps open for).
    std::optional<TimecodeSettings> ask(const TimecodeSettings& current,
                                        const QStringList& midiPorts,
                                        const QStringList& soundInputs,
                                        const QStringList& soundOutputs);

private:
    void fillInputs();
    void save();

    QComboBox* m_source;
    QComboBox* m_input;
    QComboBox* m_rate;
    QSpinBox* m_freewheel;
    QComboBox* m_follow;
    QComboBox* m_mtcOut;
    QComboBox* m_ltcOut;
    QLineEdit* m_offset;
    QStringList m_inputs[2]; // MIDI ports, sound inputs
    QString m_savedInput;
};
