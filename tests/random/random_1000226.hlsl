cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(((b ^ id) & 1) == 0 ? a : b) & 3] = ((uint(abs(int(d)))) << (id & 31));
  array[u & 3] = ((b < c ? b : c) & 7u);
  [branch] if ((((uniforms[2].z - u) ^ u) & 1) == 0) {
    [forcecase] switch (array[a & 3] & 7) {
    case 5: {
      { precise uint t = (a - 31u); b ^= t; }
      { precise uint t = (uint(int(double(b))) >> (3655476146u & 31)); d = t; }
      break;
    }
    case 7: {
      array[array[a & 3] & 3] = min(c, 1312390523u);
      break;
    }
    default: {
      [branch] if (int((int(v) >= int(u) ? v : u)) < int((uniforms[0].z << (uniforms[3].z & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= d;
      break;
    }
    case 4: {
      [forcecase] switch (uint(min(int(u), int(5u))) & 7) {
      default:
      case 1: {
        d = (int((id % (b | 2))) < int(c) ? uint(max(int(a), int(b))) : (id | id));
        break;
      }
      case 6: {
        [branch] if (uint(max(int(v), int(2224596141u))) < ((uniforms[2].z & 3) != (v & 3) ? u : v)) { { precise uint t = ((uniforms[2].z | a) / (max(u, 255u) | 1)); d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((id | a) & 3) != (uint(int(u) >> (d & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    }
    { uint old; InterlockedCompareExchange(slots[id], min(u, a), (uniforms[2].z / (a | 1)), old); c ^= old; }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (u >= (firstbithigh(uniforms[2].z))) { break; }
    [branch] if (int(uniforms[i0 & 3].w) >= int(uint(min(int(uniforms[2].z), int(868985334u))))) { continue; }
    [branch] if (((int(v) >= int(d) ? id : u) & 3) != ((v ^ 31u) & 3)) { c ^= ((-a) | 499161942u); break; }
  } }
  { precise uint t = uint(int((d << (a & 31))) >> (2147483647u & 31)); d += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
