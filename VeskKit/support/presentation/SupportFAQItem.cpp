#include "VeskKit/support/presentation/SupportFAQItem.hpp"

namespace vesk {

std::string_view id(SupportFAQGroup group) { return rawValue(group); }

VeskStringKey labelKey(SupportFAQGroup group) {
  switch (group) {
    case SupportFAQGroup::gettingStarted: return VeskStringKey::dt_support_faq_grp_start;
    case SupportFAQGroup::connection: return VeskStringKey::dt_support_faq_grp_conn;
    case SupportFAQGroup::privacyAndMoney: return VeskStringKey::dt_support_faq_grp_money;
  }
  __builtin_unreachable();
}

std::string_view id(SupportFAQItem item) { return rawValue(item); }

SupportFAQGroup group(SupportFAQItem item) {
  switch (item) {
    case SupportFAQItem::setup:
    case SupportFAQItem::cancel:
    case SupportFAQItem::devices: return SupportFAQGroup::gettingStarted;
    case SupportFAQItem::speed:
    case SupportFAQItem::blocked:
    case SupportFAQItem::printer:
    case SupportFAQItem::protocolChoice: return SupportFAQGroup::connection;
    case SupportFAQItem::knows:
    case SupportFAQItem::refund: return SupportFAQGroup::privacyAndMoney;
  }
  __builtin_unreachable();
}

VeskStringKey questionKey(SupportFAQItem item) {
  switch (item) {
    case SupportFAQItem::setup: return VeskStringKey::dt_support_faq_setup_q;
    case SupportFAQItem::cancel: return VeskStringKey::dt_support_faq_cancel_q;
    case SupportFAQItem::devices: return VeskStringKey::dt_support_faq_devices_q;
    case SupportFAQItem::speed: return VeskStringKey::dt_support_faq_speed_q;
    case SupportFAQItem::blocked: return VeskStringKey::dt_support_faq_blocked_q;
    case SupportFAQItem::printer: return VeskStringKey::dt_support_faq_printer_q;
    case SupportFAQItem::protocolChoice: return VeskStringKey::dt_support_faq_protocol_q;
    case SupportFAQItem::knows: return VeskStringKey::dt_support_faq_knows_q;
    case SupportFAQItem::refund: return VeskStringKey::dt_support_faq_refund_q;
  }
  __builtin_unreachable();
}

VeskStringKey answerKey(SupportFAQItem item) {
  switch (item) {
    case SupportFAQItem::setup: return VeskStringKey::dt_support_faq_setup_a;
    case SupportFAQItem::cancel: return VeskStringKey::dt_support_faq_cancel_a;
    case SupportFAQItem::devices: return VeskStringKey::dt_support_faq_devices_a;
    case SupportFAQItem::speed: return VeskStringKey::dt_support_faq_speed_a;
    case SupportFAQItem::blocked: return VeskStringKey::dt_support_faq_blocked_a;
    case SupportFAQItem::printer: return VeskStringKey::dt_support_faq_printer_a;
    case SupportFAQItem::protocolChoice: return VeskStringKey::dt_support_faq_protocol_a;
    case SupportFAQItem::knows: return VeskStringKey::dt_support_faq_knows_a;
    case SupportFAQItem::refund: return VeskStringKey::dt_support_faq_refund_a;
  }
  __builtin_unreachable();
}

VeskStringKey answerKey(SupportFAQItem item, bool desktop) {
  if (desktop && item == SupportFAQItem::printer) return VeskStringKey::dt_support_faq_printer_a_desktop;
  return answerKey(item);
}

const std::vector<SupportFAQItem>& orderedSupportFAQItems() {
  static const std::vector<SupportFAQItem> items(enumerationCases<SupportFAQItem>.begin(),
                                                 enumerationCases<SupportFAQItem>.end());
  return items;
}

}  // namespace vesk
