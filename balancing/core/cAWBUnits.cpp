#include "balancing/core/cAWBUnits.h"

#include "balancing/core/awb_strings.h"
#include "common/MCommonCEAPI.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_helper.h"
#include "platform/format.h"

using namespace jobs;

namespace {
constexpr int kUnavailable = 114;  // "---"
}

cAWBUnits::cAWBUnits() = default;
cAWBUnits::~cAWBUnits() = default;

void cAWBUnits::Init(std::shared_ptr<Job> oJob) {
  m_oHelper.reset();
  m_oJob = std::move(oJob);
  m_oHelper = std::make_unique<UnitsHelper>();
}

QString cAWBUnits::GetUnitsLabel(long eValueCat) const { return m_oHelper->UnitLabel(m_oJob, eValueCat, 0); }

QString cAWBUnits::FormatValueForDisplay(long eValueCat, const QString& sValue) const {
  double shown = 0;
  if (!UnitsHelper::ReadSavedNumber(m_oHelper->ConvertValue(m_oJob, eValueCat, sValue, false, 0), shown))
    return QString();
  return MCommonCEAPI::DoubleText(shown);
}

QString cAWBUnits::FormatValueForSavedJob(long eValueCat, const QString& sValue) const {
  double shown = 0;
  if (!MCommonCEAPI::ReadDisplayNumber(sValue, shown)) return QString();
  return m_oHelper->ConvertValue(m_oJob, eValueCat, UnitsHelper::SavedNumberText(shown), true, 0);
}

QString cAWBUnits::FormatNumberForSavedJob(const QString& sValue) {
  double value = 0;
  return MCommonCEAPI::ReadDisplayNumber(sValue, value) ? UnitsHelper::SavedNumberText(value) : QString();
}

QString cAWBUnits::FormatOutletTypeForDisplay(long eOutletType) const { return m_oHelper->OutletTypeName(eOutletType); }

long cAWBUnits::GetOutletTypeFromString(const QString& sTypeString) const {
  if (sTypeString.isEmpty()) return 0;
  for (long type = 0; type <= 9; ++type)
    if (m_oHelper->OutletTypeName(type) == sTypeString) return type;
  return 10;
}

QString cAWBUnits::DisplayFlowValue(bool bValid, bool bIsOnline, double dValue, long eUnitsForFormat) const {
  if (bValid && bIsOnline) return platform::Format(dValue, GetFlowFormat(eUnitsForFormat), true);
  return awb::Res(kUnavailable);
}

QString cAWBUnits::DisplayFlowGain(bool bValid, double dValue) const {
  return bValid ? platform::Format(dValue, QStringLiteral("0.000"), true) : awb::Res(kUnavailable);
}

QString cAWBUnits::DisplayFlowOffset(bool bValid, double dValue) const {
  return bValid ? platform::Format(dValue, QStringLiteral("##0.000"), true) : awb::Res(kUnavailable);
}

QString cAWBUnits::GetFlowFormat(long eUnitsForFormat) {
  switch (eUnitsForFormat) {
    case 0:
    case 1: return QStringLiteral("#,##0");
    case 2: return QStringLiteral("#,##0.000");
    case 3: return QStringLiteral("#,##0.0");
    default: return QString();
  }
}

QString cAWBUnits::GetGridDisplayFormat(bool bIsAirGrid, long eJobUnits, long lGridCol) const {
  if (!bIsAirGrid) {
    switch (lGridCol) {
      case 2:
      case 3:
      case 5: return QStringLiteral("#,##0.00");
      case 4:
      case 6: return QStringLiteral("#,##0.0");
      default: return QString();
    }
  }
  switch (lGridCol) {
    case 3:
    case 4: return QStringLiteral("##0.0");
    case 5:
    case 8:
    case 12: return QStringLiteral("#0.00");
    case 6: return QStringLiteral("0.00");
    case 7: return QStringLiteral("#,##0.0");
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15: return GetFlowFormat(eJobUnits);
    default: return QString();
  }
}
