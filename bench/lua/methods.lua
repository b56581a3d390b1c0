-- Method calls found through a chain of metatables.
local Account = {}
Account.__index = Account
function Account.new(balance) return setmetatable({balance = balance}, Account) end
function Account:deposit(v) self.balance = self.balance + v end
function Account:withdraw(v) self.balance = self.balance - v end
function Account:get() return self.balance end

local Savings = setmetatable({}, {__index = Account})
Savings.__index = Savings
function Savings.new(balance) return setmetatable({balance = balance}, Savings) end
function Savings:interest() return self.balance * 0 end

local s = Savings.new(0)
local total = 0
for i = 1, 2000000 do
  s:deposit(3)
  s:withdraw(1)
  total = total + s:get() + s:interest()
end
print(total)
