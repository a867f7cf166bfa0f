cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[b & 3] = array[(-d) & 3];
  { precise uint t = (b << (3149897594u & 31)); d = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((u << (172985642u & 31))) >= int(uint(int(uniforms[3].z) >> (808305046u & 31)))) {
      [branch] if (c >= min(uniforms[2].z, b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    v = ((uint(abs(int(u)))) ^ (v * 5u));
  } }
  [branch] if (int((id & id)) >= int(max(id, c))) {
    b = ((id - 2968823191u) & u);
  } else {
    a = ((((c ^ v) & 1) == 0 ? d : c) << ((c << (1151878351u & 31)) & 31));
    { precise uint t = (((id & 7) < 1 ? b : c) - 3069422270u); b += t; }
    [forcecase] switch ((id << (2540667805u & 31)) & 7) {
    case 6: {
      [forcecase] switch ((v >> (v & 31)) & 7) {
      case 4: {
        b = ((int(d) < int(a) ? d : b) ^ (c % (65535u | 2)));
        { uint t = d; d = b; b = t; }
        break;
      }
      case 0: {
        a = ((~u) >> (2716002412u & 31));
        { precise uint t = uint(min(float(int(u)), 2.5e9)); a += t; }
        break;
      }
      default: {
        { uint old; InterlockedOr(slots[id], (u / (v | 1)), old); d ^= old; }
        { uint t = b; b = a; a = t; }
        break;
      }
      case 7: {
        { precise uint t = (uint(min(int(a), int(2221325309u))) ^ min(uniforms[0].z, b)); a ^= t; }
        b ^= (((int(a) >= int(id) ? u : a) & 3) != ((b << (uniforms[1].z & 31)) & 3) ? array[d & 3] : (d | c));
        break;
      }
      case 1: {
        v ^= min((v << (3234251352u & 31)), u);
        u += (uniforms[v & 3].w & (v << (v & 31)));
        break;
      }
      case 2: {
        b += uint(max(int(uint(max(int(c), int(2727730618u)))), int((c + 3965114528u))));
        array[id & 3] = (firstbitlow(uint(min(int(c), int(255u)))));
        break;
      }
      }
      v ^= uint(int((uniforms[3].z << (1795797983u & 31))) >> (160438867u & 31));
      break;
    }
    case 7: {
      [branch] if (int(uint(max(int(id), int(2147483647u)))) >= int((((a ^ a) & 1) == 0 ? u : id))) { array[(a * c) & 3] = (reversebits((firstbitlow(id)))); discard; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int((c << (a & 31))) >= int(uint(max(int(d), int(64u))))) { break; }
        b = (uint(int(id) >> (b & 31)) % (id | 2));
        array[uint(max(int(v), int(d))) & 3] = ((uint(abs(int(d)))) / ((a / (id | 1)) | 1));
        { uint old; InterlockedXor(slots[id], max(d, b), old); c ^= old; }
      } }
      break;
    }
    default: {
      a ^= (uint(max(int(id), int(32u))) * uint(min(int(u), int(776059792u))));
      d = ((id - id) + (d >= b ? id : b));
      break;
    }
    }
  }
  { uint old; InterlockedMax(slots[id], (c << (1673990548u & 31)), old); a ^= old; }
  { precise uint t = c; a ^= t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 1) {
      d = c;
      [branch] if (((uniforms[2].z / (i0 | 1)) & 3) != ((u * v) & 3)) { c += (c / ((i0 & 31u) | 1)); continue; }
    }
    [branch] if (int(v) < int(u)) { { precise uint t = (int((d >> (7u & 31))) >= int((firstbithigh(id))) ? b : uint(int(1e30))); c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(array[id & 3]) >= int((uint(abs(int(d)))))) { { precise uint t = (((min(v, d) ^ (b % (7u | 2))) & 1) == 0 ? uint(min(int(c), int(uniforms[0].z))) : d); d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
