cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[min(b, c) & 3] = ((~id) - ((id & 7) < 2 ? d : d));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [forcecase] switch ((d ^ id) & 7) {
      case 4: {
        v += ((reversebits(uniforms[3].z)) - min(i1, 16777215u));
        a += ((c | 3370481047u) / ((reversebits(c)) | 1));
        break;
      }
      case 2: {
        c ^= (~(c ^ a));
        [branch] if ((i1 % (i1 | 2)) < (-v)) { a = source[(d << (4025007461u & 31)) % 42].y; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        a = (int((-b)) >= int(uint(min(int(a), int(d)))) ? i0 : (id << (b & 31)));
        break;
      }
      }
      [branch] if ((i1 ^ u) < u) {
        c ^= id;
      }
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        [branch] if (((id & 7) < 5 ? v : b) >= uniforms[c & 3].w) { { uint t = b; b = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = c; c = d; d = t; }
        a = raw.Load(((reversebits(i0)) & 63) * 4);
      } }
    } }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((b & 3) != (id & 3)) {
        { precise uint t = (id - (id ^ d)); a = t; }
        [branch] if (((b ^ uint(max(int(c), int(d)))) & 1) == 0) { { uint old; InterlockedExchange(slots[id], (~b), old); c ^= old; } break; }
        array[(int(d) >= int(c) ? d : c) & 3] = (firstbitlow((id | v)));
      } else {
        { uint t = b; b = a; a = t; }
        u ^= (raw.Load((u & 63) * 4) + (i0 & i0));
        v += ((u + uniforms[0].z) ^ i0);
      }
      [branch] if ((id & 7) < 6) { break; }
      b = ((~d) * (((c ^ u) & 1) == 0 ? c : d));
      [branch] if (int(array[id & 3]) < int(uniforms[3].z)) { { precise uint t = (uint(min(int(c), int(b))) >> (1638720300u & 31)); b = t; } continue; }
    } }
    { precise uint t = d; a = t; }
  } }
  d ^= ((id < c ? uniforms[1].z : b) - d);
  [branch] if (int(uniforms[c & 3].w) >= int((((d ^ v) & 1) == 0 ? v : c))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((int(id) >= int(d) ? a : b) & 7) {
      case 0:
      case 4: {
        v = source[(uniforms[0].z << (u & 31)) % 42].z;
        break;
      }
      case 2: {
        d += min((a >= v ? c : a), 7u);
        a += u;
        break;
      }
      case 6: {
        [branch] if ((id | 3280607122u) < (uniforms[1].z + a)) { u += raw.Load((max(v, u) & 63) * 4); break; }
        break;
      }
      }
    } }
  } else {
    b += (id >> (id & 31));
    [branch] if ((((id & 775502431u) ^ (b - 3753150775u)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b = ((b ^ uniforms[0].z) * min(b, c));
        a ^= b;
      } }
    } else {
      array[((u & 3) != (id & 3) ? c : u) & 3] = (v & (a + id));
      c ^= ((a | id) >= uniforms[2].z ? id : uint(min(int(a), int(31u))));
    }
  }
  b ^= d;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
