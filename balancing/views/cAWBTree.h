#pragma once
// The device tree of the main window: the job as the root with the All VAV
// Boxes and Other Equipment branches holding every device, and one node per
// group holding its members. The nodes are the whole state: a node's key and
// tag say what it is.
//
//   root "kRoot" (the job's name); branches "kVAVs", "kOther"; a group
//   "kGP_<name>"; a device "kDV_<Neuron ID>" (VAV box) or "kDO_<Neuron ID>"
//   under its branch, "kDG_<Neuron ID>" under its group.
//   A device's tag: "V" (VAV box) or "G", then "ON" (on the link when added)
//   or "OF", then for a VAV box on the link its link device ID.
//
// Devices not on the link are grey; the others keep the tree's text colour.
// Every node click is reported as NodeClicked (Init reports the root's).
#include "balancing/core/awb_views.h"

#include <QPointer>

namespace controls {
class TreeView;
}  // namespace controls

class cAWBTree : public IAWBTree {
 public:
  // Bound to the main window's tree.
  explicit cAWBTree(controls::TreeView* treMain);
  ~cAWBTree() override;

  void Init(const QString& SiteName) override;
  void Term() override;
  void AddDeviceToTree(bool bIsActive, bool bIsVAV, const QString& sDeviceID, const QString& sNeuronID,
                       const QString& sDeviceName, const QString& sGroupName, bool bGroupAddOnly) override;
  void ResetGroup(const QString& sGroupName, bool bRemove) override;
  AWBNodeType SelectedNodeType(bool& bIsOnline) const override;
  QString SelectedNodeText() const override;
  void ToggleLiveDeviceComm(bool bIsComm, const QString& sNeuronID) override;

 private:
  AWBNodeType NodeTypeOf(const QString& key, bool& bIsOnline) const;
  void AddBranchDeviceNode(const QString& sParentKey, const QString& sKey, const QString& sTag, const QString& sText,
                           bool bActive);
  void AddGroupDeviceNode(const QString& sGroupName, const QString& sKey, const QString& sTag, const QString& sText,
                          bool bActive);
  QString AddGroupNode(const QString& sGroupName);
  void m_tre_NodeClick(const QString& key);

  QPointer<controls::TreeView> m_tre;
  platform::Subscription m_treEvents;
};
