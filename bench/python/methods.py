# Method calls found through a class hierarchy.
class Account:
    def __init__(self, balance):
        self.balance = balance

    def deposit(self, v):
        self.balance = self.balance + v

    def withdraw(self, v):
        self.balance = self.balance - v

    def get(self):
        return self.balance


class Savings(Account):
    def interest(self):
        return self.balance * 0


s = Savings(0)
total = 0
for i in range(1, 2000001):
    s.deposit(3)
    s.withdraw(1)
    total = total + s.get() + s.interest()
print(total)
