/*
 * Builds and reads the main window's device tree, keeping no state of its own beyond the bound
 * tree and its click subscription: every question about a node is answered from its key prefix and
 * its tag. AddDeviceToTree composes a device's tag and places the device under its branch and
 * under its group, making the group node on first use. NodeTypeOf turns keys and tags back into a
 * node type and an online flag, and SelectedNodeType and the click handler both rely on it. Init
 * must run before the other calls can build anything, and after Term they return without effect.
 */
#include "balancing/views/cAWBTree.h"

#include "balancing/core/MMain.h"
#include "balancing/core/ignoring_failure.h"
#include "common/windows/event_boundary.h"
#include "platform/controls/accessible_event.h"
#include "platform/controls/ole_color.h"
#include "platform/controls/tree_view.h"
#include "platform/error.h"

namespace {

// The four prefixes kGP_, kDV_, kDO_ and kDG_ must stay four characters long: NodeTypeOf compares
// key.left(4), and the click handler takes the Neuron ID with key.mid(4).
const QString kRoot = QStringLiteral("kRoot");
const QString kVAVs = QStringLiteral("kVAVs");
const QString kOther = QStringLiteral("kOther");
const QString kGroup = QStringLiteral("kGP_");
const QString kVAVDevice = QStringLiteral("kDV_");
const QString kOtherDevice = QStringLiteral("kDO_");
const QString kGroupMember = QStringLiteral("kDG_");

}  // namespace

cAWBTree::cAWBTree(controls::TreeView* treMain) : m_tre(treMain) {}

cAWBTree::~cAWBTree() = default;

void cAWBTree::Init(const QString& SiteName) {
  // Without a tree nothing can be built, so Init raises rather than go on half bound.
  if (!m_tre) platform::Raise(platform::err::ObjectNotSet);
  m_treEvents = common::boundary::Subscribe(m_tre->NodeClick, [this](const QString& key) { m_tre_NodeClick(key); });
  m_tre->Clear();
  m_tre->Add(QString(), kRoot, SiteName);
  m_tre->EnsureVisible(kRoot);
  m_tre->setSorted(kRoot, true);
  m_tre->Add(kRoot, kVAVs, MMain::LoadResText(712));
  m_tre->EnsureVisible(kVAVs);
  m_tre->Add(kRoot, kOther, MMain::LoadResText(713));
  m_tre->EnsureVisible(kOther);
  // Selecting the root and reporting its click at once lets listeners fill their tabs for the root
  // before the technician clicks anything.
  m_tre->setSelectedItem(kRoot);
  m_tre_NodeClick(kRoot);
  // The click just raised runs listeners' code, so the tree is checked again before it is
  // refreshed.
  if (m_tre) m_tre->Refresh();
}

void cAWBTree::Term() {
  // The subscription goes before the tree is emptied, so no NodeClick from here on calls
  // m_tre_NodeClick.
  m_treEvents.reset();
  if (m_tre) awb::IgnoringFailure([&] { m_tre->Clear(); });
  m_tre = nullptr;
}

void cAWBTree::AddDeviceToTree(bool bIsActive, bool bIsVAV, const QString& sDeviceID, const QString& sNeuronID,
                               const QString& sDeviceName, const QString& sGroupName, bool bGroupAddOnly) {
  if (!m_tre) return;
  // An active VAV box with device ID 12 gets "VON12", an inactive VAV box "VOF", and an active
  // other device "GON": only an active VAV box has its device ID appended.
  QString sTag = QLatin1String(bIsVAV ? "V" : "G") + QLatin1String(bIsActive ? "ON" : "OF");
  if (bIsActive && bIsVAV) sTag += sDeviceID;
  // With bGroupAddOnly the branch is left as it is and only the group membership is added.
  if (!bGroupAddOnly)
    AddBranchDeviceNode(bIsVAV ? kVAVs : kOther, (bIsVAV ? kVAVDevice : kOtherDevice) + sNeuronID, sTag, sDeviceName,
                        bIsActive);
  AddGroupDeviceNode(sGroupName, kGroupMember + sNeuronID, sTag, sDeviceName, bIsActive);
  if (m_tre && m_tre->isVisible()) m_tre->setFocus();
}

void cAWBTree::AddBranchDeviceNode(const QString& sParentKey, const QString& sKey, const QString& sTag,
                                   const QString& sText, bool bActive) {
  // A key already in the tree keeps its node as it is.
  if (!m_tre || m_tre->Exists(sKey)) return;
  awb::IgnoringFailure([&] {
    m_tre->Add(sParentKey, sKey, sText);
    m_tre->setSorted(sParentKey, true);
    m_tre->setTag(sKey, sTag);
    if (!bActive) m_tre->setForeColor(sKey, controls::color::GrayText);
  });
}

void cAWBTree::AddGroupDeviceNode(const QString& sGroupName, const QString& sKey, const QString& sTag,
                                  const QString& sText, bool bActive) {
  if (sGroupName.isEmpty() || !m_tre) return;
  QString sGroupKey = kGroup + sGroupName;
  // A group node is made on a device's first mention; an empty key back from AddGroupNode means
  // the group could not be added, and the device then gets no member node.
  if (!m_tre->Exists(sGroupKey)) sGroupKey = AddGroupNode(sGroupName);
  if (!sGroupKey.isEmpty()) AddBranchDeviceNode(sGroupKey, sKey, sTag, sText, bActive);
}

// m_tre is not checked here; its caller, AddGroupDeviceNode, has already checked it.
QString cAWBTree::AddGroupNode(const QString& sGroupName) {
  const QString sKey = kGroup + sGroupName;
  bool bAdded = false;
  // Failures are swallowed, and bAdded is set only when both steps finish, so a failing step
  // yields an empty key.
  awb::IgnoringFailure([&] {
    m_tre->Add(kRoot, sKey, sGroupName);
    m_tre->setSorted(kRoot, true);
    bAdded = true;
  });
  return bAdded ? sKey : QString();
}

void cAWBTree::ResetGroup(const QString& sGroupName, bool bRemove) {
  const QString sKey = kGroup + sGroupName;
  if (!m_tre || !m_tre->Exists(sKey)) return;
  awb::IgnoringFailure([&] {
    if (bRemove) {
      m_tre->Remove(sKey);
      return;
    }
    // Child is asked again after each removal, because the node just removed was the first child;
    // the loop ends when Child returns an empty key.
    for (QString child = m_tre->Child(sKey); !child.isEmpty(); child = m_tre->Child(sKey)) m_tre->Remove(child);
  });
}

AWBNodeType cAWBTree::NodeTypeOf(const QString& key, bool& bIsOnline) const {
  const QString tag = m_tre && m_tre->Exists(key) ? m_tre->Tag(key) : QString();
  // Online is read from the tag's second and third letters, so a node without a tag (root, branch,
  // group) is never online, and for a device the flag gives its state when it was added.
  bIsOnline = !tag.isEmpty() && tag.mid(1, 2) == QLatin1String("ON");
  if (key == kRoot) return AWBNodeType::Root;
  if (key == kVAVs) return AWBNodeType::AllVAVBoxes;
  if (key == kOther) return AWBNodeType::OtherEquipment;
  const QString prefix = key.left(4);
  if (prefix == kGroup) return AWBNodeType::Group;
  if (prefix == kVAVDevice) return AWBNodeType::VAVDevice;
  if (prefix == kOtherDevice) return AWBNodeType::OtherDevice;
  // A member node's key does not say what kind of device it holds, so the tag's first letter
  // decides.
  if (prefix == kGroupMember)
    return tag.startsWith(QLatin1Char('V')) ? AWBNodeType::VAVDevice : AWBNodeType::OtherDevice;
  return AWBNodeType::Root;  // no node selected
}

AWBNodeType cAWBTree::SelectedNodeType(bool& bIsOnline) const {
  return NodeTypeOf(m_tre ? m_tre->SelectedItem() : QString(), bIsOnline);
}

QString cAWBTree::SelectedNodeText() const {
  const QString key = m_tre ? m_tre->SelectedItem() : QString();
  return key.isEmpty() ? QString() : m_tre->Text(key);
}

void cAWBTree::m_tre_NodeClick(const QString& key) {
  if (!m_tre || !m_tre->Exists(key)) return;
  bool bOnline = false;
  const AWBNodeType eType = NodeTypeOf(key, bOnline);
  QString sIdentifier;
  bool bActiveVAVDevice = false;
  switch (eType) {
    case AWBNodeType::VAVDevice:
      if (bOnline) {
        // A VAV box on the link is identified by the link device ID in its tag ("VON12" gives
        // "12"); a VAV box off the link by the Neuron ID after its key's prefix.
        sIdentifier = m_tre->Tag(key).mid(3);
        bActiveVAVDevice = true;
      } else {
        sIdentifier = key.mid(4);
      }
      break;
    case AWBNodeType::OtherDevice: sIdentifier = key.mid(4); break;
    // The root, the branches and the groups are identified by their shown text, such as the
    // group's name.
    default: sIdentifier = m_tre->Text(key); break;
  }
  // The reader follows the tree: the tab filled for the node keeps its
  // boxes' texts to itself until the reader comes to them.
  const controls::TextsOfTheFocusOnly quiet;
  // quiet lives until the listeners return, so the texts they set while handling the click are
  // covered.
  NodeClicked.raise(eType, sIdentifier, bActiveVAVDevice);
}

// A device's nodes are the only ones with a tag, and their keys name it: its
// branch node and its group-member node are looked up by key, so a device
// found costs the same however large the tree.
void cAWBTree::ToggleLiveDeviceComm(bool bIsComm, const QString& sNeuronID) {
  if (!m_tre) return;
  for (const QString& prefix : {kVAVDevice, kOtherDevice, kGroupMember}) {
    const QString key = prefix + sNeuronID;
    if (!m_tre->Exists(key) || m_tre->Tag(key).isEmpty()) continue;
    // Only the colour changes; the tag keeps its ON or OF, so NodeTypeOf still reports the state
    // the device had when it was added.
    m_tre->setForeColor(key, bIsComm ? controls::color::WindowText : controls::color::GrayText);
  }
  m_tre->Refresh();
}
