cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((int(u) < int(uniforms[0].z) ? u : u)) >= int((~u))) {
    b ^= array[(c & 4294967280u) & 3];
    array[d & 3] = ((countbits(c)) - 989076887u);
    v = source[(uint(abs(int(uniforms[2].z)))) % 42].z;
    d = (c / ((b + v) | 1));
  } else {
    [branch] if (((uniforms[v & 3].w ^ min(u, u)) & 1) == 0) {
      { precise uint t = uint(max(((float(d & 0xFFFF) * 0.25) * float(a)), max(float(c), (float(d & 0xFFFF) * 0.25)))); d += t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[b & 3] = min(uint(min(int(u), int(1621777391u))), (firstbitlow(a)));
        v ^= i0;
        { uint t = b; b = d; d = t; }
        c += (id ^ (a / (d | 1)));
      } }
      b ^= array[b & 3];
      [forcecase] switch (a & 7) {
      case 1: {
        b = (min(a, 342738070u) - u);
        a ^= (a % (2351769257u | 2));
        break;
      }
      case 0: {
        array[uint(max(int(b), int(id))) & 3] = id;
        break;
      }
      case 3: {
        { precise uint t = (uint(int(a) >> (uniforms[3].z & 31)) >= (uint(abs(int(uniforms[2].z)))) ? (d & c) : id); a += t; }
        d += id;
        break;
      }
      case 2: {
        [branch] if (int((v % (73121387u | 2))) >= int((~v))) { { uint t = b; b = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        { uint t = a; a = d; d = t; }
        break;
      }
      case 4: {
        { uint t = b; b = d; d = t; }
        break;
      }
      }
      [branch] if ((((reversebits(uniforms[1].z)) ^ raw.Load((a & 63) * 4)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  [branch] if ((c + id) < min(c, d)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((b << (v & 31)) >= (a & 65535u)) { { precise uint t = uniforms[uint(min(int(c), int(2102187042u))) & 3].w; a ^= t; } break; }
      [branch] if (((u ^ (uniforms[2].z >> (v & 31))) & 1) == 0) {
        a += v;
        [branch] if (int((countbits(d))) < int(typed[b & 63])) { break; }
        a = (int(d) >= int((d + 2147483647u)) ? a : (c + 7u));
      } else {
        array[(firstbithigh(id)) & 3] = max(b, (c & v));
        b += ((a + b) & (d | 1191856550u));
      }
      c += ((firstbitlow(a)) - source[id % 42].x);
      { uint t = d; d = c; c = t; }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { precise uint t = ((d * b) % ((b << (a & 31)) | 2)); c ^= t; }
      b ^= (~b);
      [branch] if ((i0 - uniforms[1].z) < uint(int(u) >> (2147483647u & 31))) { a += (int(uint(int(i0) >> (c & 31))) >= int((countbits(id))) ? (a < uniforms[3].z ? id : a) : (b * a)); continue; }
    } }
  } else {
    { precise uint t = array[(a >> (4294967295u & 31)) & 3]; d ^= t; }
    b += (reversebits((a + d)));
    [forcecase] switch (v & 7) {
    case 4: {
      c += source[min(a, c) % 42].y;
      break;
    }
    case 0: {
      { precise uint t = array[(uint(abs(int(u)))) & 3]; d = t; }
      { precise uint t = ((c / (a | 1)) * 2315634603u); b ^= t; }
      break;
    }
    default: {
      v ^= (~u);
      [branch] if ((max(c, b) & 3) != (id & 3)) { d ^= (id < a ? (d | b) : uint(min(int(c), int(a)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 2:
    case 7: {
      a ^= (reversebits(d));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = b;
        [branch] if (uint(min(int(b), int(a))) < (uint(abs(int(id))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((id & 7) < 4) { { uint t = a; a = b; b = t; } continue; }
        b += uniforms[0].z;
      } }
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a ^= uint(min(int(a), int(uint(min(int(b), int(1094691646u))))));
        c = b;
        { precise uint t = uint(max(int(((id & 7) < 1 ? a : c)), int(2u))); a = t; }
        { precise uint t = a; d = t; }
      } }
      break;
    }
    }
  }
  [branch] if (u >= (uniforms[2].z - u)) { c = (max(d, 1852518714u) * 3679638807u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = d; d = a; a = t; }
  b = (d ^ 2147483647u);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { precise uint t = uint((frac(-0.0))); b = t; }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
