#pragma once

// Four toggle chips, one per usage profile (Everyday, Creative, Coding, Gaming): the
// selected ones filled with the accent colour. A click flips one profile and hands the
// new set out at once; the chips show whatever set they are given.

#include <QWidget>

#include <functional>
#include <set>
#include <vector>

#include "cleanup/usage_profile.h"

class QAbstractButton;

namespace korvane {

class UsageChips : public QWidget {
    Q_OBJECT
public:
    explicit UsageChips(std::function<void(std::set<UsageProfile>)> onChange, QWidget* parent = nullptr);

    void setSelection(const std::set<UsageProfile>& selection);
    const std::set<UsageProfile>& selection() const { return selection_; }
    QAbstractButton* chip(UsageProfile profile) const;

private:
    class Chip;
    std::vector<Chip*> chips_;
    std::set<UsageProfile> selection_;
    std::function<void(std::set<UsageProfile>)> onChange_;
};

}  // namespace korvane
