pPosition = Allocate(2);
pUp = Allocate(2);
pScale = Allocate(1);
pColor = Allocate(4);
pFrame = Allocate(1);
