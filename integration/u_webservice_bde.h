#pragma once
// The point-of-sale integration interface IsDM of the older server (44 operations after the data-provider ones),
// registered once.
void Registrau_webservice_bde();
