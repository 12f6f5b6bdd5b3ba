/*
 * Counts received bytes towards the expected block even without a dispatch, then hands the chunk
 * on.
 */
#include "link/datareceiver.h"

#include "image/datacontainer.h"

void DataReceiver::Receive() {
  if (port_.RxCount > 0) received_ += port_.RxCount;
  if (dispatch_ == nullptr || port_.RxCount <= 0) return;
  const DataContainer chunk(port_.RxData, static_cast<std::uint32_t>(port_.RxCount));
  dispatch_->DispatchData(chunk);
}
