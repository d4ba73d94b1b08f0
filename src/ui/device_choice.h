#pragma once

#include <QComboBox>
#include <QStringList>

// A choice of device by name: a first entry for none or the default (its data empty; left
// out when `first` is empty), the devices listed now, and the one saved when it is not listed,
// marked " (not present)", so that saving again keeps it. The saved one is chosen.
inline void fillDeviceChoice(QComboBox* box, const QString& first, const QStringList& devices,
                             const QString& saved)
{
    box->clear();
    if (!first.isEmpty())
        box->addItem(first, QString());
    for (const QString& device : devices)
        box->addItem(device, device);
    if (!saved.isEmpty() && !devices.contains(saved))
        box->addItem(saved + QStringLiteral(" (not present)"), saved);
    box->setCurrentIndex(std::max(0, box->findData(saved)));
}
