#pragma once

// The trial balances and statements of accounts.
void registraJanelasRelatoriosContabeis();
