// Dialog and control numbers of the account pages.
#pragma once
