#pragma once
// A creatable class without members, published for clients of the download
// interface.
class CFDDeviceImageInfo {};
